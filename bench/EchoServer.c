/* The baseline for the socket benchmark: a plain C echo server on a Unix-domain stream socket,
 * one thread with poll(), writing back whatever each client sends. */
#define _GNU_SOURCE /* accept4 */
#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#define ECHO_MAX_CLIENTS 256

/* Shared by the caller and the echo thread. The thread polls wake[0]; echo_server_stop writes to
   wake[1] to end it. */
struct echo_server {
    int listen_fd;
    int wake[2];
    pthread_t thread;
};

/* Returns 0 once every byte is sent and -1 on an error. MSG_NOSIGNAL turns a vanished client into
   an error return instead of a SIGPIPE that would end the process. */
static int write_all(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            /* Client sockets are non-blocking, so a full send buffer ends up here and the thread
               sleeps until there is room again. */
            if (errno == EAGAIN) {
                struct pollfd p = {fd, POLLOUT, 0};
                poll(&p, 1, -1);
                continue;
            }
            return -1;
        }
        data += n;
        size -= (size_t)n;
    }
    return 0;
}

static void* echo_run(void* arg)
{
    struct echo_server* server = arg;
    /* Slot 0 is the listening socket, slot 1 the wake pipe, and the clients fill the slots from 2
       on without gaps. */
    struct pollfd fds[2 + ECHO_MAX_CLIENTS];
    int count = 0;
    char buffer[4096];
    fds[0].fd = server->listen_fd;
    fds[0].events = POLLIN;
    fds[1].fd = server->wake[0];
    fds[1].events = POLLIN;
    for (;;) {
        if (poll(fds, (nfds_t)(2 + count), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents)
            break;
        if (fds[0].revents & POLLIN) {
            int fd;
            /* Takes every waiting connection; the listening socket is non-blocking, so accept4
               fails once none is left and the loop ends. */
            while ((fd = accept4(server->listen_fd, NULL, NULL, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
                if (count == ECHO_MAX_CLIENTS) {
                    close(fd);
                    continue;
                }
                fds[2 + count].fd = fd;
                fds[2 + count].events = POLLIN;
                /* The loop below already visits this new slot before the next poll fills it in, so
                   it must not hold a leftover value. */
                fds[2 + count].revents = 0;
                ++count;
            }
        }
        for (int i = 0; i < count; ++i) {
            struct pollfd* p = &fds[2 + i];
            if (!p->revents)
                continue;
            ssize_t n = recv(p->fd, buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0 || write_all(p->fd, buffer, (size_t)n) != 0) {
                close(p->fd);
                /* The last client fills the gap and the index steps back to visit it too. With
                   three clients and i at 0, slot 4 moves to slot 2, count becomes 2 and slot 2 is
                   looked at again. */
                fds[2 + i] = fds[2 + count - 1];
                --count;
                --i;
            }
        }
    }
    for (int i = 0; i < count; ++i)
        close(fds[2 + i].fd);
    return NULL;
}

struct echo_server* echo_server_start(const char* path)
{
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    /* A path as long as the array is refused as well, since its terminating zero would not fit. */
    if (strlen(path) >= sizeof address.sun_path)
        return NULL;
    strcpy(address.sun_path, path);
    /* bind fails on a path that exists, such as a socket file left by an earlier run. */
    unlink(path);
    struct echo_server* server = calloc(1, sizeof *server);
    server->listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server->listen_fd < 0 || bind(server->listen_fd, (struct sockaddr*)&address, sizeof address) != 0
        || listen(server->listen_fd, 16) != 0 || pipe(server->wake) != 0) {
        close(server->listen_fd);
        free(server);
        return NULL;
    }
    pthread_create(&server->thread, NULL, echo_run, server);
    return server;
}

void echo_server_stop(struct echo_server* server)
{
    if (!server)
        return;
    char byte = 0;
    (void)!write(server->wake[1], &byte, 1);
    /* The descriptors and the struct are in use until the thread has returned, so they are
       released only after the join. */
    pthread_join(server->thread, NULL);
    close(server->listen_fd);
    close(server->wake[0]);
    close(server->wake[1]);
    free(server);
}

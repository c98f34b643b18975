/*
 * Runs the whole app through runApp and returns its exit status.
 */
#include "AppMain.h"

int main(int argc, char* argv[])
{
    return tavik::runApp(argc, argv);
}

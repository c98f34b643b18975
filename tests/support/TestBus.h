#pragma once

#include <QProcess>
#include <QString>

#include <memory>
#include <vector>

namespace tavik::test {

// A private dbus-daemon started by a test, with a policy that lets any user own any name, so
// the same bus serves as a session or a system bus. Stopped with the object.
class TestBus {
public:
    enum class Kind { Session, System };
    explicit TestBus(Kind kind, const QString& folder);
    ~TestBus();

    bool isRunning() const { return !address_.isEmpty(); }
    QString address() const { return address_; }
    // Starts python3-dbusmock with a template on this bus; true once its name is on the bus.
    bool startMock(const QString& templateName, const QString& busName, const QString& parameters = {});
    // Runs gdbus against this bus; returns its standard output, or an empty text on failure.
    QString gdbus(const QStringList& arguments) const;

private:
    Kind kind_;
    QString address_;
    std::unique_ptr<QProcess> daemon_;
    std::vector<std::unique_ptr<QProcess>> mocks_;
};

} // namespace tavik::test

#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace tavik {

// One running copy per support folder. The first copy owns a session-bus name derived from its
// support folder; a later launch asks that copy to reopen and is told to exit. Copies with
// private folders (as in tests) never meet. Without a session bus the check is skipped.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.orvatesk.tavik.Instance")

public:
    enum class Role { First, Second, Unchecked };

    SingleInstance(const QString& supportFolder, std::function<void()> onReopen, QObject* parent = nullptr);
    ~SingleInstance() override;

    Role role() const { return role_; }
    static QString busName(const QString& supportFolder);

public Q_SLOTS:
    Q_SCRIPTABLE void Reopen();

private:
    std::function<void()> onReopen_;
    QString name_;
    Role role_ = Role::Unchecked;
};

} // namespace tavik

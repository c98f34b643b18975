#pragma once

#include <QTemporaryDir>

namespace tavik::test {

// A temporary folder that a failing test leaves behind for a look (TAVIK_KEEP_TEMP=1).
class TempDir {
public:
    TempDir() { dir_.setAutoRemove(qEnvironmentVariableIsEmpty("TAVIK_KEEP_TEMP")); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    bool isValid() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
};

} // namespace tavik::test

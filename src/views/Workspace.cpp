#include "views/Workspace.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace corvale {

Workspace Workspace::live() {
  return Workspace{
      [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); },
      [](const std::string& path) {
        QString file = QString::fromStdString(path);
#ifdef Q_OS_MACOS
        QProcess::startDetached("/usr/bin/open", {"-R", file});
#else
        // Linux file managers differ on selecting a file; opening its folder works everywhere.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).path()));
#endif
      }};
}

}  // namespace corvale

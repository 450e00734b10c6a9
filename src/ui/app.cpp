#include "ui/app.h"

#include <QIcon>
#include <QString>

#include "app/app_paths.h"
#include "app/constants.h"
#include "util/paths.h"

namespace tollvane {

App::App(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QString::fromUtf8(APP_NAME) + QStringLiteral(" v") + QString::fromUtf8(APP_VERSION));
    const QIcon icon(QString::fromStdString(path_to_utf8(resource_path(ICON_BUNDLED))));
    if (!icon.isNull()) setWindowIcon(icon);
    setMinimumSize(820, 560);
    resize(900, 1000);
}

}  // namespace tollvane

// The floor of the start-up benchmark: a bare Qt window with one Chinese label in the program's fonts.

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include "app/startup_mark.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(900, 1000);
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QString::fromUtf8("切換"), &window);
    QFont font(QStringLiteral("Segoe UI"), 11);
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans CJK TC")});
    font.setStyleHint(QFont::SansSerif);
    label->setFont(font);
    layout->addWidget(label);
    tollvane::StartupMark::watch(&window);
    window.show();
    return app.exec();
}

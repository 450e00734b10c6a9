#pragma once

#include <QWidget>

namespace tollvane {

// The main window. For now a plain frame with the program's title; the pages come with their own work.
class App : public QWidget {
    Q_OBJECT
public:
    explicit App(QWidget* parent = nullptr);
};

}  // namespace tollvane

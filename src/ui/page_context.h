#pragma once

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace tollvane {

class Session;
class Store;
struct FontSet;

// What the pages and dialogs use of the main window. The window implements it; a page holds this, not
// the window, so that it cannot reach the other pages' widgets.
class PageContext {
public:
    virtual ~PageContext() = default;

    virtual Store& store() = 0;
    virtual Session& session() = 0;
    virtual const FontSet& fonts() const = 0;
    // Runs `fn` once after `ms` milliseconds on the UI thread; errors escaping it reach the window's
    // handler under the name `what`. Nothing runs after the window is gone.
    virtual void after(int ms, const std::string& what, std::function<void()> fn) = 0;
    // Hands a web address to the desktop; anything else is ignored.
    virtual void open_url(const QString& url) = 0;
    virtual void show_tab(const QString& key) = 0;
    // The window that dialogs are placed over and owned by.
    virtual QWidget* main_window() = 0;

protected:
    PageContext() = default;
    PageContext(const PageContext&) = default;
    PageContext& operator=(const PageContext&) = default;
};

}  // namespace tollvane

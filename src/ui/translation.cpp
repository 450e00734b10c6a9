#include "ui/translation.h"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

// Outside any namespace: the macro declares the resource's initialiser where it stands.
static void init_translation_resource() { Q_INIT_RESOURCE(tollvane_translations); }

namespace tollvane {

void use_window_language(Language language) {
    init_translation_resource();
    set_language(language);
    static QTranslator* installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    if (language != Language::english || !QCoreApplication::instance()) return;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral(":/i18n/tollvane_en.qm"))) {
        QCoreApplication::installTranslator(translator);
        installed = translator;
    } else {
        delete translator;
    }
}

}  // namespace tollvane

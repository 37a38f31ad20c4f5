#include "desktop/fixed_texts.h"

#include <QAbstractButton>
#include <QLabel>

#include "app/translation.h"

QString shownText(const Catalogue* language, const std::string& english) {
    return QString::fromStdString(translate(language, english));
}

QString shownText(const Catalogue* language, const char* english) {
    return shownText(language, std::string(english));
}

void FixedTexts::remember(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            english_.emplace_back(label, label->text().toStdString());
        }
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->text().isEmpty()) {
            english_.emplace_back(button, button->text().toStdString());
        }
    }
}

void FixedTexts::show(const Catalogue* language) {
    for (const auto& [widget, english] : english_) {
        const QString text = shownText(language, english);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->setText(text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setText(text);
        }
    }
}

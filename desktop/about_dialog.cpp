#include "desktop/about_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/translation.h"
#include "app/window_texts.h"
#include "desktop/web_link.h"

namespace {

QLabel* addLine(QVBoxLayout* layout, const char* text, int indent = 0) {
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setIndent(indent);
    // The label is created without a parent; adding it to the dialog's layout gives it one, so it
    // is deleted with the dialog.
    layout->addWidget(label);
    return label;
}

// English and each language there is a catalogue of, by its own name; the
// item's data is the catalogue's position in allCatalogues, -1 for English.
QComboBox* languageMenu(const Catalogue* language) {
    auto* menu = new QComboBox;
    menu->setObjectName(QStringLiteral("language"));
    menu->addItem(QString::fromUtf8(kEnglishName), -1);
    size_t count = 0;
    const Catalogue* const* catalogues = allCatalogues(count);
    for (size_t i = 0; i < count; ++i) {
        menu->addItem(QString::fromUtf8(catalogues[i]->name), static_cast<int>(i));
        if (catalogues[i] == language) {
            menu->setCurrentIndex(menu->count() - 1);
        }
    }
    return menu;
}

const Catalogue* catalogueAt(int position) {
    size_t count = 0;
    const Catalogue* const* catalogues = allCatalogues(count);
    return position >= 0 && static_cast<size_t>(position) < count ? catalogues[position] : nullptr;
}

}  // namespace

AboutDialog::AboutDialog(const Catalogue* language, LanguageChosen languageChosen, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(kAboutCaption));
    auto* layout = new QVBoxLayout(this);
    QLabel* title = addLine(layout, kAboutTitle);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    addLine(layout, kAboutPurpose);
    constexpr int kItemIndent = 8;
    for (const char* item : kAboutItems) {
        addLine(layout, item, kItemIndent);
    }
    addLine(layout, kAboutCredit);
    auto* link = new WebLink(QUrl(QString::fromUtf8(kWebAddress)), QString::fromUtf8(kWebHost));
    link->setObjectName(QStringLiteral("link"));
    layout->addWidget(link);

    auto* languageRow = new QHBoxLayout;
    auto* languageName = new QLabel(QString::fromUtf8(kLanguageLabel));
    QComboBox* menu = languageMenu(language);
    languageName->setBuddy(menu);
    languageRow->addWidget(languageName);
    languageRow->addWidget(menu);
    languageRow->addStretch(1);
    layout->addLayout(languageRow);
    auto* exit = new QPushButton(QString::fromUtf8(kExitButton));
    exit->setObjectName(QStringLiteral("exit"));
    exit->setDefault(true);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(exit, 0, Qt::AlignLeft);
    // As in the Windows dialog, the box opens on Exit, so Enter closes it; the
    // link is one Tab away (Enter on the link follows it).
    setTabOrder(exit, link);
    setTabOrder(link, menu);
    exit->setFocus();
    layout->setSizeConstraint(QLayout::SetFixedSize);
    fixedTexts_.remember(this);
    fixedTexts_.show(language);
    connect(menu, &QComboBox::currentIndexChanged, this,
            [this, menu, layout, languageChosen = std::move(languageChosen)] {
                const Catalogue* chosen = catalogueAt(menu->currentData().toInt());
                fixedTexts_.show(chosen);
                layout->activate();  // the box takes the size of its new words at once
                if (languageChosen) {
                    languageChosen(chosen);
                }
            });
}

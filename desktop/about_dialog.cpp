#include "desktop/about_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/window_texts.h"
#include "desktop/web_link.h"

namespace {

QLabel* addLine(QVBoxLayout* layout, const char* text, int indent = 0) {
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setIndent(indent);
    layout->addWidget(label);
    return label;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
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

    auto* exit = new QPushButton(QString::fromUtf8(kExitButton));
    exit->setObjectName(QStringLiteral("exit"));
    exit->setDefault(true);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(exit, 0, Qt::AlignLeft);
    // As in the Windows dialog, the box opens on Exit, so Enter closes it; the
    // link is one Tab away (Enter on the link follows it).
    setTabOrder(exit, link);
    exit->setFocus();
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

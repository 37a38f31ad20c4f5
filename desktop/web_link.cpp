#include "desktop/web_link.h"

#include <QDesktopServices>
#include <QKeyEvent>

WebLink::WebLink(const QUrl& address, const QString& shown, QWidget* parent)
    : QLabel(parent), address_(address) {
    setTextFormat(Qt::RichText);
    setText(QStringLiteral("<a href=\"%1\">%2</a>")
                .arg(address.toString(QUrl::FullyEncoded), shown.toHtmlEscaped()));
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(shown);
    connect(this, &QLabel::linkActivated, this, [this] { follow(); });
}

void WebLink::follow() const {
    QDesktopServices::openUrl(address_);
}

void WebLink::keyPressEvent(QKeyEvent* event) {
    // Enter or Space on the focused link follows it, as on a button.
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        follow();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

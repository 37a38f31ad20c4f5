#pragma once
// A web address the user can follow: with the mouse, from the keyboard (Tab to
// it, then Enter) and from a screen reader, which sees a link it can activate,
// not a plain label. It opens in the desktop's handler for web addresses.
#include <QLabel>
#include <QUrl>

class WebLink : public QLabel {
    Q_OBJECT

  public:
    WebLink(const QUrl& address, const QString& shown, QWidget* parent = nullptr);
    const QUrl& address() const { return address_; }
    void follow() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QUrl address_;
};

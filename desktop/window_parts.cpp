#include "desktop/window_parts.h"

#include <QFrame>

QString qText(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QLineEdit* statusLine(const char* accessibleName) {
    auto* line = new QLineEdit;
    line->setReadOnly(true);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    line->setAccessibleName(qText(accessibleName));
    line->setObjectName(qText(accessibleName));
    return line;
}

QLabel* detailLine(const char* objectName) {
    auto* label = new QLabel;
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setObjectName(qText(objectName));
    label->hide();
    return label;
}

QPushButton* button(const char* caption, const char* objectName) {
    auto* b = new QPushButton(qText(caption));
    b->setObjectName(qText(objectName));
    b->setAutoDefault(false);
    return b;
}

QWidget* rule() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QHBoxLayout* row(std::initializer_list<QWidget*> widgets) {
    auto* layout = new QHBoxLayout;
    for (QWidget* widget : widgets) {
        layout->addWidget(widget);
    }
    const QWidget* last = *(widgets.end() - 1);
    if (last->sizePolicy().horizontalPolicy() != QSizePolicy::Expanding) {
        layout->addStretch(1);
    }
    return layout;
}

QHBoxLayout* detailRow(QLabel* detail, QPushButton* beside) {
    auto* layout = new QHBoxLayout;
    layout->addWidget(detail, 1);
    layout->addWidget(beside, 0, Qt::AlignTop);
    beside->hide();
    return layout;
}

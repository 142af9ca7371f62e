/*
 * Builds the widget tree of a message pane. A container holds a read-only, non-wrapping text pane,
 * which takes all spare height, above an attachment strip with a one-column list no taller than 90
 * pixels. The strip starts hidden, and the code that fills it shows it when a message has
 * attachments.
 */
#include "MessagePane.h"

#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace bf
{

MessagePane MessagePane::build(QWidget *parent, const QFont &textFont)
{
    MessagePane pane;
    pane.widget = new QWidget(parent);
    auto *layout = new QVBoxLayout(pane.widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    pane.text = new QPlainTextEdit(pane.widget);
    pane.text->setObjectName(QStringLiteral("textPane"));
    pane.text->setReadOnly(true);
    // Lines are not wrapped, so long lines scroll sideways.
    pane.text->setLineWrapMode(QPlainTextEdit::NoWrap);
    pane.text->setFont(textFont);
    // Stretch 1 gives the text pane all the height the strip does not use.
    layout->addWidget(pane.text, 1);

    pane.attachmentStrip = new QWidget(pane.widget);
    pane.attachmentStrip->setObjectName(QStringLiteral("attachmentStrip"));
    auto *stripLayout = new QVBoxLayout(pane.attachmentStrip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    pane.attachments = new QTreeWidget(pane.attachmentStrip);
    pane.attachments->setObjectName(QStringLiteral("attachmentList"));
    pane.attachments->setColumnCount(1);
    pane.attachments->setHeaderLabels({QStringLiteral("Message attachments")});
    pane.attachments->setRootIsDecorated(false);
    pane.attachments->setSelectionBehavior(QAbstractItemView::SelectRows);
    pane.attachments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pane.attachments->setMaximumHeight(90);
    stripLayout->addWidget(pane.attachments);
    pane.attachmentStrip->hide();
    layout->addWidget(pane.attachmentStrip);
    return pane;
}

} // namespace bf

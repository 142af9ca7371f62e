/*
 * Shows one tip at a time from the tips file over a painted picture. The constructor reads the
 * count once, picks a random number and, when the count is known, advances to and shows the next
 * tip. Each Next click advances again, wrapping from the last tip to 1. m_count also switches the
 * window off: a read error sets it to 0 after one message, and nextTip then does nothing.
 */
#include "TTipWindowFrm.h"

#include "assistance/TipsFile.h"
#include "common/Dialogs.h"
#include "common/Error.h"
#include "settings/Settings.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace bf
{

namespace
{

// The picture in the upper part: a soft background with a lamp-like
// information sign and the heading; the tip pane lies over its right side.
class TipPicture : public QWidget
{
public:
    // The constructor sizes the tip pane from this fixed 420×170.
    explicit TipPicture(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(420, 170); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(0xfd, 0xf6, 0xd8));
        g.setColorAt(1, QColor(0xf4, 0xe3, 0xa1));
        p.fillRect(rect(), g);
        // A 70-pixel band on the left holds the icon; heading and pane start at x 84, right of it.
        p.fillRect(QRect(0, 0, 70, height()), QColor(0x8a, 0x9a, 0x5b));
        const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
        icon.paint(&p, QRect(11, 14, 48, 48));
        QFont f = font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.3);
        p.setFont(f);
        p.setPen(QColor(0x3b, 0x3b, 0x2a));
        p.drawText(QRect(84, 10, width() - 94, 28), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Did you know..."));
    }
};

} // namespace

TTipWindowFrm::TTipWindowFrm(Settings &settings, Dialogs &dialogs, const QString &tipsPath,
                             QWidget *parent, RandomPick random)
    : QDialog(parent), m_settings(settings), m_dialogs(dialogs), m_path(tipsPath)
{
    setObjectName(QStringLiteral("TTipWindowFrm"));
    setWindowTitle(QStringLiteral("Tip of the day"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(false);

    auto *picture = new TipPicture;
    m_pane = new QPlainTextEdit(picture);
    m_pane->setObjectName(QStringLiteral("tipPane"));
    m_pane->setReadOnly(true);
    // Disabled, the pane takes no focus or clicks; the style sheet gives it its colour and
    // see-through background.
    m_pane->setEnabled(false);
    m_pane->setFrameShape(QFrame::NoFrame);
    // In the 420×170 picture the pane is 324×118 at (84,42): below the heading, 12 pixels from the
    // right and 10 from the bottom.
    m_pane->setGeometry(84, 42, picture->width() - 96, picture->height() - 52);
    m_pane->viewport()->setAutoFillBackground(false);
    m_pane->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; color: #202018; }"));

    m_show = new QCheckBox(QStringLiteral("Show tip on startup"));
    m_show->setObjectName(QStringLiteral("showOnStartup"));
    m_show->setChecked(true);
    m_next = new QPushButton(QStringLiteral("Next tip"));
    m_next->setObjectName(QStringLiteral("nextButton"));
    // Close alone is the default button, so Enter closes the window rather than moving on.
    m_next->setAutoDefault(false);
    m_close = new QPushButton(QStringLiteral("Close"));
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setDefault(true);

    auto *row = new QHBoxLayout;
    row->addWidget(m_show);
    row->addStretch();
    row->addWidget(m_next);
    row->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_next, &QPushButton::clicked, this, &TTipWindowFrm::nextTip);
    connect(m_close, &QPushButton::clicked, this, &TTipWindowFrm::closePressed);

    try {
        m_count = TipsFile(m_path).count();
        // bounded(1, n + 1) excludes its upper bound, so both ways pick from 1 to count; count 5
        // gives 1 to 5.
        m_current = random ? random(m_count) : QRandomGenerator::global()->bounded(1, m_count + 1);
    } catch (const Error &e) {
        // Said once; the window then shows no tip and offers no next one.
        m_count = 0;
        m_dialogs.message(e.message(), applicationTitle(), Dialogs::Icon::Error, Dialogs::Ok);
    }
    m_next->setEnabled(m_count > 0);
    // The stored choice, true by default, replaces the initial tick.
    m_show->setChecked(m_settings.readBool(QStringLiteral("Tips"), QStringLiteral("doShow"), true));

    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // The first tip shown is the one after the pick: a pick of 5 of 5 shows tip 1, a pick of 2
    // shows tip 3.
    if (m_count > 0)
        nextTip();
}

QString TTipWindowFrm::tipText() const
{
    return m_pane->toPlainText();
}

void TTipWindowFrm::nextTip()
{
    if (m_count < 1)
        return;
    m_current = TipsFile::advance(m_current, m_count);
    showCurrent();
}

void TTipWindowFrm::showCurrent()
{
    try {
        // A tip with no text (no marker, or a following line holding "#") leaves the previous text
        // in the pane.
        if (const std::optional<QString> text = TipsFile(m_path).tip(m_current))
            m_pane->setPlainText(*text);
    } catch (const Error &e) {
        // The file went away since the window opened: say so once and stop.
        m_count = 0;
        // With m_count at 0, later nextTip calls return at once, so this message is not repeated.
        m_next->setEnabled(false);
        m_dialogs.message(e.message(), applicationTitle(), Dialogs::Icon::Error, Dialogs::Ok);
    }
}

void TTipWindowFrm::closePressed()
{
    try {
        // A failed write is reported, but the window still closes.
        m_settings.writeBool(QStringLiteral("Tips"), QStringLiteral("doShow"), m_show->isChecked());
    } catch (const Error &e) {
        m_dialogs.message(e.message(), applicationTitle(), Dialogs::Icon::Error, Dialogs::Ok);
    }
    close();
}

} // namespace bf

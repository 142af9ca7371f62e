#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace bf
{

class Dialogs;
class Settings;

// The tip-of-the-day window ("Tip of the day"): a picture with the tip over
// it, the tick box "Show tip on startup", "Next tip" and "Close". Not modal,
// above the other windows, visible from its creation. "Close" writes the tick
// box to Tips/doShow; closing it otherwise stores nothing. A closed window is
// only hidden; it goes with its parent.
//
// The tips are read from the tips file whenever one is shown. When the file
// cannot be read or gives no number of tips, one message says so and the
// window shows no tip ("Next tip" is then disabled).
class TTipWindowFrm : public QDialog
{
    Q_OBJECT
public:
    // Picks a number from 1 to n.
    using RandomPick = std::function<int(int n)>;

    // Creates the window and shows it with the tip after a random one.
    TTipWindowFrm(Settings &settings, Dialogs &dialogs, const QString &tipsPath,
                  QWidget *parent = nullptr, RandomPick random = {});

    // "Next tip": the following tip, the first after the last.
    void nextTip();
    // "Close".
    void closePressed();

    int tipCount() const { return m_count; }
    int currentTip() const { return m_current; }
    QString tipText() const;

    QPlainTextEdit *tipPane() const { return m_pane; }
    QCheckBox *showOnStartup() const { return m_show; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *closeButton() const { return m_close; }

private:
    void showCurrent();

    Settings &m_settings;
    Dialogs &m_dialogs;
    QString m_path;
    int m_count = 0;
    int m_current = 0;

    QPlainTextEdit *m_pane;
    QCheckBox *m_show;
    QPushButton *m_next;
    QPushButton *m_close;
};

} // namespace bf

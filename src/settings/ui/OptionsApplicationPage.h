#pragma once

#include <QFont>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace bf
{

class Settings;

// The "Application" page of the Options dialog: the start mailbox, the font of
// the message text pane and the "Other:" boxes.
class OptionsApplicationPage : public QWidget
{
    Q_OBJECT
public:
    // The start list offers the five standard mailboxes and the custom ones.
    OptionsApplicationPage(const QStringList &customMailboxes, QWidget *parent = nullptr);

    // How "Select font.." asks for a font: given the current one, the chosen
    // font or std::nullopt when the user cancels. Tests replace it.
    using FontChooser = std::function<std::optional<QFont>(const QFont &)>;
    void setFontChooser(FontChooser chooser) { m_chooseFont = std::move(chooser); }

    void fill(const Settings &settings);
    // StartIn, FontT, FontS, then the six boxes.
    void write(Settings &settings) const;

    void selectFont();

    QComboBox *startMailbox() const { return m_start; }
    QPushButton *selectFontButton() const { return m_selectFont; }
    QLabel *fontName() const { return m_fontName; }
    QLabel *fontSize() const { return m_fontSize; }
    QCheckBox *showQuickFind() const { return m_showQFind; }
    QCheckBox *warnOnDelete() const { return m_warnOnDel; }
    QCheckBox *moveToTrash() const { return m_moveToTrash; }
    QCheckBox *viewAllHeaders() const { return m_viewAllHeaders; }
    QCheckBox *stripHtml() const { return m_stripHtml; }
    QCheckBox *wordWrap() const { return m_wordWrap; }

private:
    FontChooser m_chooseFont;
    QComboBox *m_start;
    QPushButton *m_selectFont;
    QLabel *m_fontName;
    QLabel *m_fontSize;
    QCheckBox *m_showQFind;
    QCheckBox *m_warnOnDel;
    QCheckBox *m_moveToTrash;
    QCheckBox *m_viewAllHeaders;
    QCheckBox *m_stripHtml;
    QCheckBox *m_wordWrap;
};

} // namespace bf

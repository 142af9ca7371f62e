#include "PasswordStars.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace bf
{

namespace
{

class StarPasswordStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void maskWithStars(QLineEdit *field)
{
    // The field owns its style; a widget never deletes the style it is given.
    auto *style = new StarPasswordStyle;
    style->setParent(field);
    field->setStyle(style);
}

} // namespace bf

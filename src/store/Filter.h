#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace bf {

// A row filter: conditions "column = value" joined by AND. Values are bound as
// parameters when the filter is applied, so a name holding a quote selects
// exactly what it names. Comparisons follow the column's type: the ID 7
// matches both the number 7 and the text "7".
class Filter {
public:
    struct Condition {
        QString column;
        QVariant value;
    };

    Filter() = default;
    Filter(const QString &column, const QVariant &value) { m_conditions.append({column, value}); }

    Filter &andWhere(const QString &column, const QVariant &value)
    {
        m_conditions.append({column, value});
        return *this;
    }

    bool isEmpty() const { return m_conditions.isEmpty(); }
    const QList<Condition> &conditions() const { return m_conditions; }

private:
    QList<Condition> m_conditions;
};

} // namespace bf

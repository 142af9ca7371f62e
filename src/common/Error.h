#pragma once

#include <QString>

#include <stdexcept>

namespace bf {

// Every failure of a core operation is thrown as a bf::Error. Its text is what
// the user reads in the general error box, so it is a finished sentence.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace bf

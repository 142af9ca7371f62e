#pragma once

#include <QString>

#include <optional>

namespace bf
{

// The stored form of account passwords (key PW). It only keeps a password from
// being read over the user's shoulder; it is no protection against anyone who
// can read the settings file.
//
// Scrambled form:  scrambled = *( number "*" )
// where each number is the decimal value of twice one byte of the password.
// The bytes are those of the password's UTF-8 form, so "abc" becomes
// "194*196*198*" and the empty password stays empty.
QString scramblePassword(const QString &password);

// Reads a stored PW value back. A value without "*" is a plain password,
// written by hand, and comes back unchanged. Otherwise the text between the
// "*"s is read from the left: blank pieces are skipped, every other piece must
// be a decimal integer, which is halved (remainder dropped) and taken modulo
// 256 as one byte; text after the last "*" is dropped. Bytes that are not valid
// UTF-8 are read as Latin-1, as older files hold them. Returns std::nullopt
// when a piece is not a number.
std::optional<QString> unscramblePassword(const QString &stored);

} // namespace bf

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
// where each number is the decimal value of twice one 8-bit code. A character
// of Latin-1 is its own 8-bit code, so "abc" becomes "194*196*198*" and "é"
// becomes "466*"; a character beyond Latin-1 gives the bytes of its UTF-8
// form, so "ж" becomes "416*364*". The empty password stays empty.
QString scramblePassword(const QString &password);

// Reads a stored PW value back. A value without "*" is a plain password,
// written by hand, and comes back unchanged. Otherwise the text between the
// "*"s is read from the left: blank pieces are skipped, every other piece must
// be a decimal integer, which is halved (remainder dropped) and taken modulo
// 256 as one 8-bit code; text after the last "*" is dropped. Returns
// std::nullopt when a piece is not a number.
//
// The codes are read back as the scrambler wrote them: a sequence that is
// UTF-8 for a character beyond Latin-1 is that character, any other code its
// Latin-1 character. Earlier versions scrambled the UTF-8 form of the whole
// password ("é" as "390*338*"); codes that are valid UTF-8 as a whole are read
// as UTF-8, so those values still give the same password.
std::optional<QString> unscramblePassword(const QString &stored);

} // namespace bf

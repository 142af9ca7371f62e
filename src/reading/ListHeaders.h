#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

namespace bf
{

// The From, Subject and Date texts that a message list shows, taken from a
// stored header block. The block is read line by line (a line ends at CR LF,
// CR or LF); for each line the first of these that matches wins:
//
//   line contains "From: "     ->  From    += text after its first "From: "
//   line contains "Subject: "  ->  Subject += text after its first "Subject: "
//   line contains "Date: "     ->  Date    += text after its first "Date: "
//
// Matching is case-sensitive and not tied to the start of the line, so a
// Resent-From line adds to From, and a Subject that holds "From: " counts as
// a From line. Nothing is trimmed, decoded or joined: folded continuation
// lines are lines of their own and pieces are appended without a separator.
struct ListHeaders {
    QString from;
    QString subject;
    QString date;

    static ListHeaders parse(QStringView block);
    // The same on the UTF-8 text of a block, as the store keeps it.
    static ListHeaders parseUtf8(std::string_view block);
    // The same as UTF-8 bytes, into three buffers the caller reuses from row
    // to row, so that a listing of many rows allocates nothing per piece.
    static void collectUtf8(std::string_view block, std::string &from, std::string &subject,
                            std::string &date);
};

} // namespace bf

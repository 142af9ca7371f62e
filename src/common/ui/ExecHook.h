#pragma once

#include <QDialog>

#include <functional>

namespace bf
{

// How a window shows a modal dialog of its own. Left empty, the dialog runs
// its own event loop (QDialog::exec); tests set a hook that fills the dialog's
// fields and returns QDialog::Accepted or QDialog::Rejected at once, so no
// event loop blocks them.
using ExecHook = std::function<int(QDialog &)>;

inline int execDialog(const ExecHook &hook, QDialog &dialog)
{
    return hook ? hook(dialog) : dialog.exec();
}

} // namespace bf

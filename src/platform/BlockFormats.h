#pragma once

#include <QList>
#include <QTextLayout>

class QTextBlock;

namespace lyrane {

// Sets the formats a block's text is drawn with (colours over its characters) and
// redraws it. The text stays as it is, and the document reports no change: no change
// signal, no modified flag, nothing to undo. The formats are the block's until they
// are set again; an edit of the block leaves them where they were, so whoever sets
// them sets them again after each edit of the block.
void SetBlockFormats(const QTextBlock& block, const QList<QTextLayout::FormatRange>& formats);

}  // namespace lyrane

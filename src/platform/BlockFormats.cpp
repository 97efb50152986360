#include "platform/BlockFormats.h"

#include <QTextBlock>
#include <QTextDocument>

namespace lyrane {

void SetBlockFormats(const QTextBlock& block, const QList<QTextLayout::FormatRange>& formats) {
    QTextLayout* layout = block.layout();
    if (!layout || !block.document()) return;
    if (layout->formats() == formats) return;
    layout->setFormats(formats);
    // Lays the block out again and repaints it, without the change signals that a
    // syntax highlighter's edit block would send (an editor would take them for an edit).
    const_cast<QTextDocument*>(block.document())
        ->markContentsDirty(block.position(), block.length());
}

}  // namespace lyrane

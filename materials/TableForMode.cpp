/*
 * Chooses the table class from the block's mode and hands the new table its block.
 */
#include "materials/TableForMode.h"

#include "materials/DocumentBlocks.h"
#include "materials/TSClassOrTxture.h"
#include "materials/TSColor.h"

tabShader* NewTabShader(DataTabShader* block, bool japanese) {
  tabShader* table;
  // Without a block the switch sees 0, which takes the default, as modes 1 to 4 do.
  switch (block ? Sint16(block->ShaderInfo) : 0) {
    case kModeTexture: table = new TSTexture(japanese); break;
    case kModeClass: table = new TSClass(japanese); break;
    default: table = new TSColor(japanese); break;
  }
  table->SetDataTS(block);
  return table;
}

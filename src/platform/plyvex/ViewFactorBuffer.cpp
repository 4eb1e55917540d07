/*
 * Creates and deletes the cell cache behind the opaque handle.
 */
#include "platform/plyvex/ViewFactorBuffer.h"

#include "platform/plyvex/VenetianCell.h"

ViewFactorBufferHandle createvfbuffer() { return new ViewFactorBuffer; }

void freevfbuffer(ViewFactorBufferHandle buffer) { delete buffer; }

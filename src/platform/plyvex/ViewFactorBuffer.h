#pragma once
// View-factor buffers of the shade-optics library: a buffer is made by the library's view-factor
// set-up and handed back to it for release. Holders keep the handle and release it once.

// Opaque to holders; only the library looks inside.
struct ViewFactorBuffer;
using ViewFactorBufferHandle = ViewFactorBuffer*;

// Releases a buffer made by the library; a null handle is ignored.
void freevfbuffer(ViewFactorBufferHandle buffer);

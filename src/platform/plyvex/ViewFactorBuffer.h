#pragma once
// View-factor buffers of the shade-optics library: a cache of one device geometry, made with
// createvfbuffer, handed to the directional calculation and released with freevfbuffer.
// Holders keep the handle and release it once.

// Opaque to holders; only the library looks inside.
struct ViewFactorBuffer;
using ViewFactorBufferHandle = ViewFactorBuffer*;

// A new, empty buffer (never null).
ViewFactorBufferHandle createvfbuffer();

// Releases a buffer made by createvfbuffer; a null handle is ignored.
void freevfbuffer(ViewFactorBufferHandle buffer);

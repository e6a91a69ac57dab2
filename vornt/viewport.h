// Viewport: the view frustum and its planes in camera and world space.
#pragma once

// Rotates the six camera-space frustum planes by the transform stack's camera into world space.
void viewport_TransformFrustumToWorldspace(void);

// Stand-in for the viewport's frustum update until the viewport module exists.
#include "vornt/viewport.h"

// PLACEHOLDER: the viewport module's frustum planes rotated into world space replace this empty body.
void viewport_TransformFrustumToWorldspace(void)
{
}

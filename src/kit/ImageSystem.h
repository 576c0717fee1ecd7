#pragma once
// Start and stop of the window kit's image system, which the SDK windows need for their pictures.
// Started when the SDK manager is created and stopped when it is destroyed; a start gives a
// non-zero token that the stop takes back. Starts may nest: the system stays up until every
// token has been returned.

#include <cstdint>

namespace orrin::kit {

using ImageSystemToken = uintptr_t;

enum class ImageSystemStatus { Ok = 0, GenericError = 1 };

// Starts the image system; on success `token` is non-zero.
[[nodiscard]] ImageSystemStatus StartImageSystem(ImageSystemToken& token);
// Stops what StartImageSystem started; a zero token is ignored.
void StopImageSystem(ImageSystemToken token);
// Whether at least one start is outstanding.
[[nodiscard]] bool IsImageSystemRunning();

}  // namespace orrin::kit

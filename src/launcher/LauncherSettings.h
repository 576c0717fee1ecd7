#pragma once
// What the launcher reads before it calls the SDK: its own folder, the [Login] values of
// "GameConfig.ini" in that folder, the machine id, and the record built from them.

#include <cstddef>
#include <string>

#include "OrrinGameSDK.h"

namespace orrin::launcher {

// The folder of the running launcher with its trailing '/'; empty when it cannot be read.
[[nodiscard]] std::string ProgramFolder();

// The value of [section] key in the profile file at `path`, read as the library reads it
// (platform/ProfileFile.h: names without regard to letter case, blanks around the value dropped,
// one pair of surrounding quotes removed); empty when the file, the section or the key is absent.
[[nodiscard]] std::string ReadProfileValue(const std::string& path, const std::string& section, const std::string& key);

// The machine id: the first line of `machineIdFile` when it is readable and not empty, else
// "FALLBACK-" and the millisecond tick count as eight upper-case hexadecimal digits.
[[nodiscard]] std::string MachineId(const std::string& machineIdFile = "/etc/machine-id");

// Copies UTF-8 `text` into the UTF-16 field `field` of `capacity` characters. A text longer than
// the field is cut at a whole character and the field always ends with a 0.
void CopyToField(const std::string& text, char16_t* field, size_t capacity);

// Whether the paths the record carries (the skin package and the settings file in `folder`) fit
// their fields whole. When they do not, the record carries them relative to the program folder.
[[nodiscard]] bool RecordPathsFit(const std::string& folder);

// The record handed to CreateQVRGameSDK, filled from the folder's "GameConfig.ini", the machine id
// and the paths of the skin package and the settings file: `pathFolder` (the program folder, or
// empty for paths relative to it) followed by their names.
void BuildInitConfig(const std::string& folder, const std::string& pathFolder, QVRGameSDK::IQvrSdkListener* listener,
                     const std::string& machineId, SdkInitConfig& config);

}  // namespace orrin::launcher

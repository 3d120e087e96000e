#pragma once
// The warm server's settings with only what every test gives: its services,
// where to look for whisper.cpp, a folder for its log and the port.
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/whisper/WarmWhisperServer.h"

namespace tavlo::testing {

inline WarmWhisperServerSettings warmServerSettings(std::shared_ptr<MainQueue> queue,
                                                    std::shared_ptr<ProcessLauncher> launcher,
                                                    std::shared_ptr<HttpClient> http,
                                                    std::function<WhisperSearchLocations()> locations,
                                                    std::filesystem::path logFolder, int port) {
    WarmWhisperServerSettings settings;
    settings.mainQueue = std::move(queue);
    settings.processLauncher = std::move(launcher);
    settings.httpClient = std::move(http);
    settings.searchLocations = std::move(locations);
    settings.temporaryDirectory = std::move(logFolder);
    settings.port = port;
    return settings;
}

}  // namespace tavlo::testing

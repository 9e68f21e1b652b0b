#pragma once
// The renderer the game draws with, made the way the game makes it: the device renderer
// (OpenGL 3.3 through the gpu layer) on a window of the game's headless size, here hidden, on
// SDL's offscreen driver where there is no display. The benchmark's thread is the device
// thread: the GL work other threads queue (the loader's texture uploads and releases) runs
// where the benchmark calls runQueuedWork, as the game's device thread runs it before its
// next frame. Installed as the renderer while it lives.
#include <string>

struct SDL_Window;
namespace Tolm_render {
class IRender;
}

namespace BenchGame {

class GameRenderer {
public:
    GameRenderer();
    ~GameRenderer();
    GameRenderer(const GameRenderer&) = delete;
    GameRenderer& operator=(const GameRenderer&) = delete;

    // Empty when the renderer was made; otherwise why not (the caller skips with it).
    const std::string& failure() const { return failure_; }
    void runQueuedWork();

private:
    SDL_Window* window_ = nullptr;
    Tolm_render::IRender* render_ = nullptr;
    std::string failure_;
};

}  // namespace BenchGame

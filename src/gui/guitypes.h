#pragma once

namespace Gui {

// Hands the lower libraries the windows they show (progress, questions) through their handler seams.
// The program calls it at start.
void registerTypes();

// Held while the application object is made (ending once it exists): its windows paint with the raster engine
// only, so no OpenGL library is loaded or probed, unless QT_XCB_GL_INTEGRATION chooses one. The environment that
// the program's child processes inherit is left as it was.
class RasterStart
{
public:
    RasterStart();
    ~RasterStart();
    RasterStart(const RasterStart &) = delete;
    RasterStart &operator=(const RasterStart &) = delete;

private:
    bool m_set = false;
};

} // namespace Gui

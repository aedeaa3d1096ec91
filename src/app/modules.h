#pragma once

// Registration of the creatable classes of each module with the object registry.
namespace Core {
void registerObjects();
}

namespace Lime {
void registerObjects();
}

namespace Network {
void registerObjects();
}

namespace Raspberry {
void registerObjects();
}

namespace Multimedia {
void registerObjects();
}

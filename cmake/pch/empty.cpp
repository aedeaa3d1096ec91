// Compiled only to build the precompiled header of its target.

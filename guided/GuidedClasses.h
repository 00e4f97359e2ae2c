#pragma once
// The guided interface's classes that view templates name, registered by
// name after the engine's; a class whose part is not built yet is registered
// as a stand-in view.
void RegisterGuideClasses();

#pragma once
// Script functions as event handlers: a level or game object with a script
// names one of its script's global functions for an event of a control, and
// every time the control raises the event that function is called in the
// script's own thread, through a protected call: with the control, and for
// the mouse events that carry them the button code and the x and y of the
// mouse. An error in the function, a name the script does not define, or a
// script not loaded (or gone with its master state) costs nothing but the
// call; the GUI goes on.
//
// The handler holds a counted reference to the script and lives as long as
// the control; one script function is added once per event list.

#include "Gui_Control.h"

#include <string_view>

class LuaScript;

namespace GUI {

// False (nothing added) for no script, an empty name or one already there.
bool AddScriptHandler(Control& control, Control::Event event, LuaScript* script, std::string_view function);

}  // namespace GUI

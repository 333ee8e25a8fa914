#pragma once
// Protected calls for engine code that works on a script thread from outside
// that thread's own script call.
//
// Nearly every Lua operation can raise an error: whatever allocates (a new
// table, string, userdata, closure or thread, a table or stack that grows)
// fails with a memory error when the memory is spent, and any allocation may
// run a collection step whose finalizers raise errors of their own. Raised on
// a thread where no protected call of that thread is active, such an error
// ends the process at once. So engine code that reaches a thread from outside
// a call running on it (an instance's bookkeeping in the master, a hook's
// arguments, values handed from one script to another) does that work inside
// CallProtected on that very thread: a failure becomes an error status like
// any other script error.
//
// Script methods need none of this for their own thread: they already run
// inside the calling script's protected call, and an error there is that
// script's error. Anything they do on another thread goes through
// CallProtected on that thread.

#include <type_traits>

struct lua_State;

namespace Script {

// A body run in protected mode. It sees the arguments of the call at stack
// indices 1 to n, as a script method does, and returns the number of values
// it pushed that are its results.
using ProtectedBody = int (*)(lua_State* state, void* data);

// Runs `body(state, data)` in protected mode on `state` with the `arguments`
// values on top of the stack as its arguments. On success returns 0 and
// leaves `results` of its results (LUA_MULTRET: all of them) in place of the
// arguments; otherwise returns the error status and leaves neither the
// arguments nor anything else. An engine exception (std::exception) leaving
// the body fails the call too. Like lua_cpcall, the call takes two stack slots beyond the
// arguments from the reserve every Lua stack keeps.
int CallProtected(lua_State* state, ProtectedBody body, void* data, int arguments, int results);

// The same with a callable taking the state and returning its result count.
template <typename Body>
int CallProtected(lua_State* state, Body&& body, int arguments, int results) {
    using Callable = std::remove_reference_t<Body>;
    return CallProtected(
        state, +[](lua_State* s, void* d) { return (*static_cast<Callable*>(d))(s); },
        const_cast<void*>(static_cast<const void*>(&body)), arguments, results);
}

// lua_checkstack without the error: true when the stack has room for
// `slots` more values (growing it when needed), false when it cannot have
// them; then nothing has changed.
bool CheckStack(lua_State* state, int slots);

// Makes the runner that CallProtected uses for a state ready, so later calls
// allocate nothing of their own before the body runs. Call it inside a
// protected call (the master state's set-up does); without it, the first
// CallProtected of a state makes the runner itself.
void PrepareProtectedCalls(lua_State* state);

}  // namespace Script

// The cross-process half of FindWindowA and SetForegroundWindow (platform-internal).
//
// Each process listens, for every window class it has windows of, on an abstract Unix socket
// named after the user and the lower-case class name. Another process of the same user connects
// there and sends one line: "find\t<title>" (answered "1\n" or "0\n") or "raise". The owner
// answers from its message loop (ServeRequests, called by PeekMessageA).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace win32_window_lookup {

// Counted per class: the first window of a class starts listening, the last one stops. When
// another process already listens under the name, this one is not reachable under it.
void Listen(const std::string& classKey);
void Unlisten(const std::string& classKey);
// True when this process listens under the class name: it owns the name, so no other process
// has windows of that class to ask about.
bool IsListening(const std::string& classKey);

// True when another process listens under the class name and, with a title, answers within
// 300 ms that it has a window of that title (a title holding a line break is never found).
bool AskOwner(const std::string& classKey, const char* windowName);
// Asks the process that listens under the class name to raise its window of that class; false
// when it cannot be reached.
bool AskOwnerToRaise(const std::string& classKey);

// Accepts connections and answers the requests that are complete; never blocks. hasWindow
// answers a "find" (it is called without this layer's lock held). Returns the classes whose
// window another process asked to raise.
std::vector<std::string> ServeRequests(
    const std::function<bool(const std::string& classKey, const std::string& title)>& hasWindow);

}  // namespace win32_window_lookup

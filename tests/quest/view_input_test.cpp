// A press on the game window travels SDL, the message queue, the window procedure and the
// window manager to the quest, its current view and the entity under the pointer.
#include <gtest/gtest.h>

#include "app/application.h"
#include "foundation/xml_node.h"
#include "platform/sdl_bridge.h"
#include "platform/win32_window.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "tests/support/game_folder_test.h"
#include "ui/window_manager.h"

namespace {

class ViewInputPath : public testing_support::GameFolderTest {};

}  // namespace

TEST_F(ViewInputPath, AClickOnTheWindowRunsThePickOfTheEntityUnderIt) {
    // Pick appends one 'x' per run, so the length of 'rung' counts the picks. The first append
    // relies on GetValue giving an empty string for a value not yet set, since Lua cannot
    // concatenate nil.
    Write("assets/defs/input.xml", R"(
<VIEW name="yard" type="base">
  <ENTITY id="bell" click_mode="full">
    <VISUAL><ATTR model="entity.pos" type="vector" x="300" y="200"/><ATTR model="size" type="vector" x="40" y="20"/></VISUAL>
    <SCRIPT>function Pick() SetValue(myId, 'rung', GetValue(myId, 'rung') .. 'x') return 'true' end</SCRIPT>
  </ENTITY>
</VIEW>)");
    ASSERT_TRUE(StartGame());

    auto* quest = new CQuest();
    ShowTopWindow(quest);
    TXmlNode file;
    file.Load("defs/input.xml");
    TXmlNode* definition = nullptr;
    ASSERT_TRUE(file.NextChild(definition));
    IView* view = quest->AddView(std::make_unique<CView>(*definition, quest, nullptr));
    // Released only once the view is built, because definition points at the child that file lets
    // go here.
    file.ReleaseChild();
    quest->AttachChild(view);
    quest->SetCurrentView(view);

    SDL_Window* sdl = SdlWindowFromHwnd(GetMainWindow());
    auto click = [&](int x, int y) {
        // Press and release are both queued before the loop below dispatches anything, so one call
        // delivers a whole click.
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event{};
            event.type = type;
            event.button.windowID = SDL_GetWindowID(sdl);
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.x = x;
            event.button.y = y;
            SDL_PushEvent(&event);
        }
        MSG message;
        // PeekMessageA returns zero on an empty queue instead of waiting, which ends the loop once
        // both events are handled.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // A new frame: the view accepts the next press.
        view->Update(0.0f);
    };
    CBaseEntity* bell = view->FindEntity("bell");
    ASSERT_NE(bell, nullptr);
    click(310, 205);
    EXPECT_EQ(bell->GetValue("rung"), "x");
    click(600, 600);  // beside the bell
    EXPECT_EQ(bell->GetValue("rung"), "x");
    // Left of and above (300, 200), yet a hit: the position is the centre of the 40 x 20 box,
    // which spans x 280 to 320 and y 190 to 210.
    click(285, 191);
    EXPECT_EQ(bell->GetValue("rung"), "xx");
}

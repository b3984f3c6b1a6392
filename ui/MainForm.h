#pragma once

#include "framework/gui/Bevel.h"
#include "framework/gui/BitBtn.h"
#include "framework/gui/Image.h"
#include "framework/gui/Forms.h"

// The utility's only window: the title picture in a sunken frame and the two
// commands below it. Its layout is the stored layout "TForm1".
class TForm1 : public framework::TForm {
  public:
    explicit TForm1(framework::TFormOwner* owner);

    framework::TImage Image1;
    framework::TBevel Bevel1;
    framework::TBitBtn BitBtn1;
    framework::TBitBtn BitBtn2;

    // "&Install Skirmish Mode": a failure goes on to the error box.
    void BitBtn1Click(framework::TObject* sender);
    // "E&xit": ends the process at once, from inside the click.
    void BitBtn2Click(framework::TObject* sender);
};

extern TForm1* Form1;

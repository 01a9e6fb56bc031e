// The toolkit's root class: images, paints and widgets are deleted through it.
#pragma once

class CGuiObject {
 public:
  virtual ~CGuiObject() = default;
};

#pragma once
// The view a shape is shown in, as the model code knows it: the editor's window registers an
// implementation, and a shape that is being removed asks it to erase the shape.
class CPolyShape;

class IKaldeShapeView {
 public:
  virtual ~IKaldeShapeView() = default;
  // Erases the area the shape covers so that the view redraws it without the shape.
  virtual void EraseShape(const CPolyShape& shape) = 0;
};

import { Input as InputPrimitive } from "@base-ui/react/input";
import { inputElementProps, type InputProps } from "./native-input";

export { inputBaseClasses, type InputProps } from "./native-input";

/** The kit's text field; inside a kit form field it takes part in the field's label and validation. */
export function Input(props: InputProps) {
  return <InputPrimitive {...inputElementProps(props)} />;
}

#version 440
// A blurred rounded rectangle: the distance to the shape, softened over the blur radius.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 color;
    vec4 shape;
    vec2 item_size;
    float radius;
    float blur;
};
float rounded_box(vec2 p, vec2 half_size, float r) {
    vec2 q = abs(p) - half_size + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    vec2 p = qt_TexCoord0 * item_size;
    vec2 half_size = max(shape.zw * 0.5, vec2(0.0));
    float r = min(radius, min(half_size.x, half_size.y));
    float d = rounded_box(p - (shape.xy + half_size), half_size, r);
    float soft = max(blur * 0.5, 0.5);
    float a = 1.0 - smoothstep(-soft, soft, d);
    fragColor = vec4(color.rgb * color.a, color.a) * a * qt_Opacity;
}

// An effect that compiles with a warning: one shader block no pass uses.
float4x4 mvp : WORLDVIEWPROJECTION;

vertex_shader VsPlace { void main() { gl_Position = mvp * vix_Position; } }
fragment_shader PsWhite { void main() { vix_FragColor = vec4(1.0); } }
fragment_shader PsUnused { void main() { vix_FragColor = vec4(0.0); } }

technique plain { pass { VertexShader = VsPlace; PixelShader = PsWhite; } }
